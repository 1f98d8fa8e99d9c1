# The engine's sources, shared by the library and the fuzz target.
set(VBUZIP_SOURCES
  Wiz_SingleEntryUnzip.cpp
  UzpVersion2.cpp
  src/Run.cpp
  src/MemberData.cpp
  src/ListMember.cpp
  src/TestMember.cpp
  src/ExtractMember.cpp
  src/MemberFacts.cpp
  src/MemberPath.cpp
  src/LinkTarget.cpp
  src/MatchPattern.cpp
  src/OpenFolderBelow.cpp
  src/LineEnds.cpp
)
list(TRANSFORM VBUZIP_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
