# B7: n rounds of cutting, replacing, counting and searching a short text.
import sys

n = int(sys.argv[1])
s = 0
for i in range(1, n + 1):
    t = "あいうえおかきくけこ" + str(i)
    left = t[:5]
    r = t.replace("か", "カ")
    s = s + len(left) + len(r) + r.find("く") + 1
print(s)
