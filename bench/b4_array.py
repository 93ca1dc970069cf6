# B4: n element writes into a 10,000-element list.
import sys

n = int(sys.argv[1])
a = [0] * 10000
for i in range(1, n + 1):
    a[i % 10000] = i
print(a[0], a[4999], a[9999], len(a))
