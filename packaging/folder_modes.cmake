# Run by CPack between its staging install and the package's archive
# (CPACK_PRE_BUILD_SCRIPTS): every folder of the staging tree gets the install's
# folder mode, CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS (0755). CMake makes
# the folders an install needs under the umask of whoever runs CPack, whatever
# that variable says, and the archive carries their modes to every machine the
# package is installed on. Files keep theirs: install() sets them outright.
file(CHMOD_RECURSE "${CPACK_TEMPORARY_DIRECTORY}"
     DIRECTORY_PERMISSIONS ${CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS})
