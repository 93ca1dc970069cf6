# 100,000 pattern replacements with a group reference.
import re
t = ""
for i in range(1, 100001):
    t = re.sub(r"(\d+)", r"<\1>", f"item-{i}-end")
print(t)
