-- B3: appending "あ" to a string n times.
local n = tonumber(arg[1])
local t = ""
for i = 1, n do
  t = t .. "あ"
end
print(utf8.len(t))
