#!/bin/sh
# Compiler launcher: ccache [compiler and arguments], except for compiles that make or use a
# precompiled header. ccache hashes every file a compile reads, and a precompiled header runs to
# hundreds of megabytes: hashing it for each source costs about what compiling that source does.
ccache="$1"
shift
case " $* " in
  *cmake_pch.hxx*) exec "$@" ;;
esac
exec "$ccache" "$@"
