-- B1: a counting loop with arithmetic: the sum of i*2 for i = 1..n.
local n = tonumber(arg[1])
local s = 0
for i = 1, n do
  s = s + i * 2
end
print(s)
