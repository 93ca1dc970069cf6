# B5: n keyed writes into a dict of (up to) 5,000 keys.
import sys

n = int(sys.argv[1])
d = {}
for i in range(1, n + 1):
    d["k" + str(i % 5000)] = i
print(d.get("k0", ""), d.get("k4999", ""), len(d))
