# A 10 MB CP932 file saved, read, converted to EUC-JP and read back.
import os

here = os.path.dirname(os.path.abspath(__file__))
t = "日本語のテキストとEnglish text 123\r\n"
for _ in range(18):
    t = t + t
with open(os.path.join(here, "convert_sjis.txt"), "w", encoding="cp932", newline="") as f:
    f.write(t)
with open(os.path.join(here, "convert_sjis.txt"), encoding="cp932", newline="") as f:
    a = f.read()
with open(os.path.join(here, "convert_euc.txt"), "w", encoding="euc_jp", newline="") as f:
    f.write(a)
with open(os.path.join(here, "convert_euc.txt"), encoding="euc_jp", newline="") as f:
    b = f.read()
if a == b:
    print("同じ")
