# Growth: a table of n rows and 10 columns filled cell by cell.
import sys

n = int(sys.argv[1])
t = []
for r in range(1, n + 1):
    t.append([""] * 10)
    for c in range(1, 11):
        t[r - 1][c - 1] = r + c
print(len(t), t[n - 1][9])
