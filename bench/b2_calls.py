# B2: recursive calls: fib(n).
import sys


def fibo(n):
    if n < 2:
        return n
    return fibo(n - 1) + fibo(n - 2)


print(fibo(int(sys.argv[1])))
