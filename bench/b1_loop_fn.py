# B1 inside a function, where CPython's variables are fast locals: the stricter comparison.
import sys


def main(n):
    s = 0
    for i in range(1, n + 1):
        s = s + i * 2
    print(s)


main(int(sys.argv[1]))
