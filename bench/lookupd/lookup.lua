-- Single lookups of 4096 addresses: a quarter from well-known registered
-- prefixes, the rest random (unregistered, locally administered, multicast).
local prefixes = {"f4:bd:9e", "3c:22:fb", "00:50:56", "70:b3:d5", "52:54:00", "24:0a:c4", "00:80:77", "08:00:27"}
local macs = {}
math.randomseed(7)
for i = 1, 4096 do
  local prefix
  if i % 4 == 0 then
    prefix = prefixes[math.floor(i / 4) % #prefixes + 1]
  else
    prefix = string.format("%02x:%02x:%02x", math.random(0, 255), math.random(0, 255), math.random(0, 255))
  end
  macs[i] = string.format("%s:%02x:%02x:%02x", prefix, math.random(0, 255), math.random(0, 255), math.random(0, 255))
end
local n = 0
wrk.headers["Authorization"] = "Bearer bench-key"
request = function()
  n = n % #macs + 1
  return wrk.format("GET", "/v1/mac/" .. macs[n])
end
