# Peak memory: a list of n small numbers, one of them written and two read.
import sys

n = int(sys.argv[1])
a = [7] * n
a[1] = 3
print(len(a), a[1], a[n - 1])
