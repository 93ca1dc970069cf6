-- B5: n keyed writes into a table of (up to) 5,000 keys.
local n = tonumber(arg[1])
local d = {}
for i = 1, n do
  d["k" .. (i % 5000)] = i
end
local c = 0
for _ in pairs(d) do c = c + 1 end
print((d["k0"] or "") .. " " .. (d["k4999"] or "") .. " " .. c)
