# The root package's manifest: the sections of the records manifest, then those of the models
# manifest (whose paths are absolute), the effects' and the day's look's records among them.
#   cmake -DBASE=<manifest> -DMODELS=<manifest> -DOUTPUT=<manifest> -P MergeManifests.cmake
file(READ ${BASE} base)
file(READ ${MODELS} models)
string(JSON count LENGTH "${base}" sections)
string(JSON added LENGTH "${models}" sections)
math(EXPR last "${added} - 1")
foreach(i RANGE ${last})
    string(JSON section GET "${models}" sections ${i})
    string(JSON base SET "${base}" sections ${count} "${section}")
    math(EXPR count "${count} + 1")
endforeach()
file(WRITE ${OUTPUT} "${base}\n")
