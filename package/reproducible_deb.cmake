# After cpack: each .deb made again by dpkg-deb from its own contents, with the modes an
# install wants whatever the umask, every time the changelog's last date, and data.tar.xz,
# so that the same sources give the same package byte for byte.
foreach(deb IN LISTS CPACK_PACKAGE_FILES)
  if(NOT deb MATCHES "\\.deb$")
    continue()
  endif()
  if(NOT CPACK_ZUMIDOX_DPKG_DEB OR NOT CPACK_ZUMIDOX_DPKG_PARSECHANGELOG)
    message(FATAL_ERROR "making ${deb} again needs dpkg-deb and dpkg-parsechangelog (dpkg-dev)")
  endif()
  execute_process(COMMAND ${CPACK_ZUMIDOX_DPKG_PARSECHANGELOG} -l ${CPACK_ZUMIDOX_CHANGELOG} -STimestamp
                  OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  set(tree ${deb}.tree)
  file(REMOVE_RECURSE ${tree})
  execute_process(COMMAND ${CPACK_ZUMIDOX_DPKG_DEB} --raw-extract ${deb} ${tree} COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND chmod -R u+rwX,go=rX ${tree} COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND find ${tree} -exec touch -h -d @${epoch} {} + COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${epoch}
                          ${CPACK_ZUMIDOX_DPKG_DEB} --root-owner-group -Zxz --build ${tree} ${deb}
                  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE ${tree})
endforeach()
