# Building a text piece by piece and testing it.
t = ""
n = 0
for _ in range(20000):
    t = t + "ab"
    if t != "":
        n = n + 1
print(n)
