-- B4: n element writes into a 10,000-element table.
local n = tonumber(arg[1])
local a = {}
for i = 1, 10000 do a[i] = 0 end
for i = 1, n do
  a[i % 10000 + 1] = i
end
print(a[1] .. " " .. a[5000] .. " " .. a[10000] .. " " .. #a)
