# Sorting 100,000 numbers by value.
x = 1
a = []
for i in range(100000):
    x = x * 75 % 65537
    a.append(x)
a.sort()
print(a[0], a[32766], len(a))
