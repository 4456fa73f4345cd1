# Makes LINKS/shared/veldmark, a link to a folder elsewhere, for the Windows
# tests under Wine: Wine makes no links itself, but shows a Linux link to a
# folder as a Windows link.
file(REMOVE_RECURSE ${LINKS})
file(MAKE_DIRECTORY ${LINKS}/shared ${LINKS}/elsewhere/veldmark/KVR\ Companion\ Application)
file(CREATE_LINK ${LINKS}/elsewhere/veldmark ${LINKS}/shared/veldmark SYMBOLIC)
