# quorvalan export - 2026-12-15 13:04:05
# 5 of 7 rows (filter: Randomized MACs)
#separator \x09
#unset_field	-
#empty_field	(empty)
#fields	mac	vendor	device	ip	note
#types	string	string	string	string	string
aa:bb:cc:00:11:22	Acme, Inc.	nas (high) · _smb._tcp	10.0.0.2	-
02:11:22:33:44:55	Quote "Q" Ltd\x09Tabbed	-	10.0.0.3	virtualized: KVM
AA:BB:CC:00:11:33	looking up…	-	10.0.0.4	-
aa:bb:cc:00:11:44	unregistered (Acme - possible)	computer (high)	10.0.0.5	This device · virtualized: VMware
aa:bb:cc:00:11:55	vvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvv Société	_ipp._tcp	10.0.0.6	-
