# Growth: a text built by n appends of a computed part.
import sys

n = int(sys.argv[1])
t = ""
for i in range(1, n + 1):
    t = t + str(i) + ","
print(len(t))
