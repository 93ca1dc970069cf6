# `make install` (cmake --install): the runtime, its man page, and a desktop entry with MIME
# types for .kex and .kxq, so a double-clicked program runs in tavomi.
include(GNUInstallDirs)

install(TARGETS tavomi RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/dist/tavomi.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/dist/tavomi.desktop
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/dist/tavomi.xml
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/mime/packages)

# Installed for real (no DESTDIR staging): refresh the MIME and desktop caches of the prefix
# so file managers know the new types at once. A packager's DESTDIR run leaves them alone.
function(tavomi_refresh_cache program folder)
  find_program(tool_${program} ${program})
  if(tool_${program})
    install(CODE "
      set(folder \"\${CMAKE_INSTALL_PREFIX}/${folder}\")
      if(\"\$ENV{DESTDIR}\" STREQUAL \"\" AND EXISTS \"\${folder}\")
        message(STATUS \"Refreshing \${folder}\")
        execute_process(COMMAND \"${tool_${program}}\" \"\${folder}\")
      endif()")
  endif()
endfunction()
tavomi_refresh_cache(update-mime-database ${CMAKE_INSTALL_DATAROOTDIR}/mime)
tavomi_refresh_cache(update-desktop-database ${CMAKE_INSTALL_DATAROOTDIR}/applications)
