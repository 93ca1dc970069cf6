# Sorting n numbers by value.
import sys

n = int(sys.argv[1])
x = 1
a = []
for i in range(n):
    x = x * 75 % 65537
    a.append(x)
a.sort()
print(a[0], a[n - 1], len(a))
