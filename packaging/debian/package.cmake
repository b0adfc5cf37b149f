# CPack settings for the two Debian packages (scripts/package). Runtime
# dependencies on the libraries we link are computed by dpkg-shlibdeps; the
# ones listed here are those it cannot see: plugins and data read at run time.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorvalan-scanner)
set(CPACK_PACKAGE_VENDOR Quorvalan)
set(CPACK_PACKAGE_CONTACT "Quorvalan <packages@quorvalan.com>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL desktop lookupd)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://quorvalan.com)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_DEBIAN_DESKTOP_PACKAGE_NAME quorvalan-scanner)
set(CPACK_DEBIAN_DESKTOP_PACKAGE_SECTION net)
# The platform plugins (xcb and the rest) are loaded at run time; the IEEE
# registry names the vendors without an account.
set(CPACK_DEBIAN_DESKTOP_PACKAGE_DEPENDS "qt6-qpa-plugins, ieee-data")
# The Wi-Fi name, the ping fallback, the credential store for the API key.
set(CPACK_DEBIAN_DESKTOP_PACKAGE_RECOMMENDS "iw, iputils-ping, gnome-keyring")
# The first line is the synopsis; CPack indents the rest and marks empty lines.
set(CPACK_COMPONENT_DESKTOP_DESCRIPTION "discover and identify the devices on your local network
Quorvalan Scanner finds the devices on your local IPv4 network and helps to
identify them: IP and MAC addresses, host names and a hint of what each one
runs, and the vendor of each device from the IEEE registry on this computer,
or from the lookup service when an API key is stored. Scans can be exported
as CSV, JSON, an nftables set or a Zeek annotation file.

This package holds the desktop application and quorvalan-scan, the same
discovery from a terminal.")

set(CPACK_DEBIAN_LOOKUPD_PACKAGE_NAME quorvalan-lookupd)
set(CPACK_DEBIAN_LOOKUPD_PACKAGE_SECTION net)
set(CPACK_DEBIAN_LOOKUPD_PACKAGE_DEPENDS "ieee-data")
set(CPACK_COMPONENT_LOOKUPD_DESCRIPTION "self-hosted lookup service for Quorvalan Scanner
quorvalan-lookupd answers the MAC address lookups, text extraction, community
device signals and version check of Quorvalan Scanner from the IEEE
registries on the machine.

It runs as a hardened systemd service that listens on loopback until
configured otherwise in /etc/default/quorvalan-lookupd.")
set(maintainer_scripts ${CMAKE_CURRENT_LIST_DIR}/lookupd)
set(CPACK_DEBIAN_LOOKUPD_PACKAGE_CONTROL_EXTRA
    ${maintainer_scripts}/postinst ${maintainer_scripts}/prerm ${maintainer_scripts}/postrm
    ${CMAKE_CURRENT_BINARY_DIR}/conffiles)
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/conffiles "${lookupd_defaults}\n")

include(CPack)
