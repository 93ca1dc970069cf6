# Growth: a dict filled by n keyed writes, each to a new key.
import sys

n = int(sys.argv[1])
d = {}
for i in range(1, n + 1):
    d["k" + str(i)] = i
print(len(d), d["k1"])
