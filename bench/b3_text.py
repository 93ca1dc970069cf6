# B3: appending "あ" to a text n times (module level: CPython copies the text every time).
import sys

n = int(sys.argv[1])
t = ""
for i in range(n):
    t = t + "あ"
print(len(t))
