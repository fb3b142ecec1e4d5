# The operations of the string library that a script module may import: those that the
# platform's own library promises, one row each, as
#   "READABLE NAME|GCC's (Itanium) symbol names|the platform compiler's (MSVC, 32-bit) name"
# where the GCC names are those of the constructors' and destructors' variants. The
# strict string library exports exactly these (its export definition file and version
# script are made from them), and a module's image test refuses any other import of the
# string library (check_string_imports.cmake).
set(ZORV_STRING_CONTRACT
  "zorv_string::zorv_string()|_ZN11zorv_stringC1Ev _ZN11zorv_stringC2Ev|??0zorv_string@@QAE@XZ"
  "zorv_string::zorv_string(const char*)|_ZN11zorv_stringC1EPKc _ZN11zorv_stringC2EPKc|??0zorv_string@@QAE@PBD@Z"
  "zorv_string::zorv_string(int, char, unsigned int, int)|_ZN11zorv_stringC1Eicji _ZN11zorv_stringC2Eicji|??0zorv_string@@QAE@HDIH@Z"
  "zorv_string::zorv_string(const zorv_string&)|_ZN11zorv_stringC1ERKS_ _ZN11zorv_stringC2ERKS_|??0zorv_string@@QAE@ABV0@@Z"
  "zorv_string::~zorv_string()|_ZN11zorv_stringD0Ev _ZN11zorv_stringD1Ev _ZN11zorv_stringD2Ev|??1zorv_string@@UAE@XZ"
  "zorv_string::operator=(const zorv_string&)|_ZN11zorv_stringaSERKS_|??4zorv_string@@QAEAAV0@ABV0@@Z"
  "zorv_string::operator=(const char*)|_ZN11zorv_stringaSEPKc|??4zorv_string@@QAEAAV0@PBD@Z"
  "zorv_string::operator+=(const zorv_string&)|_ZN11zorv_stringpLERKS_|??Yzorv_string@@QAEAAV0@ABV0@@Z"
  "zorv_string::operator const char*() const|_ZNK11zorv_stringcvPKcEv|??Bzorv_string@@QBEPBDXZ"
  "zorv_string::length() const|_ZNK11zorv_string6lengthEv|?length@zorv_string@@QBEIXZ"
  "zorv_string::toInt() const|_ZNK11zorv_string5toIntEv|?toInt@zorv_string@@QBEHXZ"
  "zorv_string::operator int() const|_ZNK11zorv_stringcviEv|??Bzorv_string@@QBEHXZ"
  "zorv_string::arg(const zorv_string&) const|_ZNK11zorv_string3argERKS_|?arg@zorv_string@@QBE?AV1@ABV1@@Z"
  "zorv_string::arg(int, char, unsigned int, int) const|_ZNK11zorv_string3argEicji|?arg@zorv_string@@QBE?AV1@HDIH@Z"
  "zorv_string::split(char, zorv_string&, zorv_string&) const|_ZNK11zorv_string5splitEcRS_S0_|?split@zorv_string@@QBEHDAAV1@0@Z"
  "operator+(const zorv_string&, const zorv_string&)|_ZplRK11zorv_stringS1_|??H@YA?BVzorv_string@@ABV0@0@Z"
  "operator+(const zorv_string&, const char*)|_ZplRK11zorv_stringPKc|??H@YA?BVzorv_string@@ABV0@PBD@Z"
  "operator+(const char*, const zorv_string&)|_ZplPKcRK11zorv_string|??H@YA?BVzorv_string@@PBDABV0@@Z"
  "operator==(const zorv_string&, const char*)|_ZeqRK11zorv_stringPKc|??8@YA_NABVzorv_string@@PBD@Z"
  "operator==(const zorv_string&, int)|_ZeqRK11zorv_stringi|??8@YA_NABVzorv_string@@H@Z"
  "zorv_stringlist::zorv_stringlist()|_ZN15zorv_stringlistC1Ev _ZN15zorv_stringlistC2Ev|??0zorv_stringlist@@QAE@XZ"
  "zorv_stringlist::zorv_stringlist(const zorv_string&, char)|_ZN15zorv_stringlistC1ERK11zorv_stringc _ZN15zorv_stringlistC2ERK11zorv_stringc|??0zorv_stringlist@@QAE@ABVzorv_string@@D@Z"
  "zorv_stringlist::zorv_stringlist(const zorv_stringlist&)|_ZN15zorv_stringlistC1ERKS_ _ZN15zorv_stringlistC2ERKS_|??0zorv_stringlist@@QAE@ABV0@@Z"
  "zorv_stringlist::~zorv_stringlist()|_ZN15zorv_stringlistD0Ev _ZN15zorv_stringlistD1Ev _ZN15zorv_stringlistD2Ev|??1zorv_stringlist@@UAE@XZ"
  "zorv_stringlist::begin() const|_ZNK15zorv_stringlist5beginEv|?begin@zorv_stringlist@@QBE?BVzorv_stringlistIterator@@XZ"
  "zorv_stringlist::end() const|_ZNK15zorv_stringlist3endEv|?end@zorv_stringlist@@QBE?BVzorv_stringlistIterator@@XZ"
  "zorv_stringlistIterator::operator!=(const zorv_stringlistIterator&) const|_ZNK23zorv_stringlistIteratorneERKS_|??9zorv_stringlistIterator@@QBE_NABV0@@Z"
  "zorv_stringlistIterator::operator*() const|_ZNK23zorv_stringlistIteratordeEv|??Dzorv_stringlistIterator@@QBEAAVzorv_string@@XZ"
  "zorv_stringlistIterator::operator++()|_ZN23zorv_stringlistIteratorppEv|??Ezorv_stringlistIterator@@QAE?AV0@XZ")

# zorv_string_contract_names(<out_var> GCC|MSVC): the symbol names of every row, of the
# one kind.
function(zorv_string_contract_names out_var kind)
  set(column 1)
  if(kind STREQUAL "MSVC")
    set(column 2)
  endif()
  set(names)
  foreach(row IN LISTS ZORV_STRING_CONTRACT)
    string(REPLACE "|" ";" fields "${row}")
    list(GET fields ${column} symbols)
    string(REPLACE " " ";" symbols "${symbols}")
    list(APPEND names ${symbols})
  endforeach()
  set(${out_var} ${names} PARENT_SCOPE)
endfunction()
