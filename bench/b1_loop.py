# B1: a counting loop with arithmetic: the sum of i*2 for i = 1..n (module level).
import sys

n = int(sys.argv[1])
s = 0
for i in range(1, n + 1):
    s = s + i * 2
print(s)
