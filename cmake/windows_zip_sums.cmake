# Run by cpack after it made the Windows ZIP: SHA256SUMS beside it, one line per package in the
# form of sha256sum, so that `sha256sum -c SHA256SUMS` checks a download.
set(sums "")
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  file(SHA256 ${package} hash)
  get_filename_component(name ${package} NAME)
  string(APPEND sums "${hash}  ${name}\n")
endforeach()
# The packages are hashed where cpack made them; it copies them to this folder next.
file(WRITE ${CPACK_PACKAGE_DIRECTORY}/SHA256SUMS "${sums}")
