-- Batches of 100 addresses in the four written forms.
local forms = {"%02x:%02x:%02x:%02x:%02x:%02x", "%02X-%02X-%02X-%02X-%02X-%02X", "%02x%02x.%02x%02x.%02x%02x", "%02x%02x%02x%02x%02x%02x"}
math.randomseed(11)
local macs = {}
for i = 1, 100 do
  local b = {}
  for k = 1, 6 do b[k] = math.random(0, 255) end
  if i % 3 == 0 then b[1], b[2], b[3] = 0xf4, 0xbd, 0x9e end
  macs[i] = '"' .. string.format(forms[i % 4 + 1], b[1], b[2], b[3], b[4], b[5], b[6]) .. '"'
end
wrk.method = "POST"
wrk.body = '{"macs":[' .. table.concat(macs, ",") .. ']}'
wrk.headers["Authorization"] = "Bearer bench-key"
wrk.headers["Content-Type"] = "application/json"
