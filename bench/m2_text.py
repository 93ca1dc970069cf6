# Peak memory: a text of n times ten characters.
import sys

n = int(sys.argv[1])
t = "あいうえおかきくけこ" * n
print(len(t))
