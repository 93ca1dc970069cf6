# B8: read a CP932 file, count its lines, save it as UTF-8. The argument is the folder that
# holds b8_in.txt; b8_out.txt is written there.
import os
import sys

d = sys.argv[1]
with open(os.path.join(d, "b8_in.txt"), encoding="cp932", newline="") as f:
    t = f.read()
print(t.count("\r\n") + 1)
with open(os.path.join(d, "b8_out.txt"), "w", encoding="utf-8", newline="") as f:
    f.write(t)
