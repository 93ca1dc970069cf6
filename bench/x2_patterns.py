# n pattern replacements with a group reference.
import re
import sys

n = int(sys.argv[1])
t = ""
for i in range(1, n + 1):
    t = re.sub(r"(\d+)", r"<\1>", f"item-{i}-end")
print(t)
