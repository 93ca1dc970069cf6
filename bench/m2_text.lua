-- Peak memory: a text of n times ten characters (held as UTF-8 bytes).
local n = tonumber(arg[1])
local t = string.rep("あいうえおかきくけこ", n)
print(utf8.len(t))
