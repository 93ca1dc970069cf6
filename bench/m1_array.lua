-- Peak memory: a table of n small numbers, one of them written and two read.
local n = tonumber(arg[1])
local a = {}
for i = 1, n do a[i] = 7 end
a[2] = 3
print(#a .. " " .. a[2] .. " " .. a[n])
