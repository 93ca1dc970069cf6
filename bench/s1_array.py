# Growth: a list filled by n element writes.
import sys

n = int(sys.argv[1])
a = []
for i in range(1, n + 1):
    a.append(i)
print(len(a), a[n - 1])
