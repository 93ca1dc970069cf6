-- B7: n rounds of cutting, replacing, counting and searching a short text (UTF-8 aware).
local n = tonumber(arg[1])
local s = 0
for i = 1, n do
  local t = "あいうえおかきくけこ" .. i
  local left = t:sub(1, utf8.offset(t, 6) - 1)
  local r = t:gsub("か", "カ")
  local p = r:find("く", 1, true)
  local found = p and utf8.len(r, 1, p - 1) + 1 or 0
  s = s + utf8.len(left) + utf8.len(r) + found
end
print(s)
