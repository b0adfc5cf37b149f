# quorvalan export - 2026-12-15 13:04:05
# 5 of 5 rows
#separator \x09
#unset_field	-
#empty_field	(empty)
#fields	mac	vendor	device	ip	note
#types	string	string	string	string	string
AA-BB-CC-00-11-22	Acme, Inc.	smartphone (high)	-	US
zz:zz	invalid MAC address	Unknown	-	-
02:00:00:aa:bb:cc	Unregistered (Acme - possible)	Unknown	-	-
02:00:5e:00:01:01	Private or unnamed vendor	printer	-	DE
\x5c.	Unregistered	Unknown	-	-
