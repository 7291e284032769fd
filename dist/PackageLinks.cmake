# Run by cpack in its staging folder: Debian keeps its games' programs in
# /usr/games; the package has one there, a link to the program in bin/
# (which finds its assets from its own place, the link followed).
set(games "$ENV{DESTDIR}${CPACK_PACKAGING_INSTALL_PREFIX}/games")
file(MAKE_DIRECTORY "${games}")
file(CREATE_LINK ../bin/nekonazo "${games}/nekonazo" SYMBOLIC)
