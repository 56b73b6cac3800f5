# Install rules: `cmake --install build [--prefix DIR]`, and the Debian
# package through them. The build folder keeps its own layout (bin/ is a
# portable install); these rules lay the same files out the way a system
# keeps them.

# The program is "quorvane" once installed; the build keeps its own name.
install(TARGETS Quorvane RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(CODE "
  set(qv_bin \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  file(RENAME \"\${qv_bin}/Quorvane\" \"\${qv_bin}/quorvane\")
  message(STATUS \"Installing: \${qv_bin}/quorvane (renamed)\")
")

# The window front end is a program the launcher hands its process to; it is
# no command of its own, so it lives in the program's libexec folder.
if(TARGET QuorvaneGui)
  install(TARGETS QuorvaneGui RUNTIME DESTINATION ${QV_INSTALL_LIBEXECDIR})
endif()

# The hot key library is loaded by the program alone: a private folder,
# found through the program's run path, and not executable.
if(TARGET QuorvaneHook)
  # It needs no run path of its own (the program's is for finding it).
  set_target_properties(QuorvaneHook PROPERTIES INSTALL_RPATH "")
  install(TARGETS QuorvaneHook
    LIBRARY DESTINATION ${QV_INSTALL_PRIVLIBDIR}
    PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endif()

# Read-only data, shared by every user.
set(qv_res ${PROJECT_SOURCE_DIR}/resources)
install(DIRECTORY ${qv_res}/Languages ${qv_res}/Sounds ${qv_res}/Help
  DESTINATION ${QV_INSTALL_APPDATADIR})
# The emoticon table is read from the data folder itself, so the Smiles
# folder keeps only the pictures.
install(DIRECTORY ${qv_res}/Smiles DESTINATION ${QV_INSTALL_APPDATADIR}
  PATTERN Smiles.conf EXCLUDE)
install(FILES ${qv_res}/Smiles/Smiles.conf DESTINATION ${QV_INSTALL_APPDATADIR})

# Desktop integration.
install(FILES ${CMAKE_BINARY_DIR}/desktop/${QV_APP_ID}.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_BINARY_DIR}/desktop/${QV_APP_ID}.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${qv_res}/man/quorvane.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
if(TARGET qv_icons)
  install(DIRECTORY ${CMAKE_BINARY_DIR}/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
endif()
