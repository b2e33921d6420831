// The object libraries that compile the precompiled headers need a source.
