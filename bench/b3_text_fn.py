# B3 inside a function, where CPython appends in place: the stricter comparison.
import sys


def main(n):
    t = ""
    for i in range(n):
        t = t + "あ"
    print(len(t))


main(int(sys.argv[1]))
