#!/bin/sh
# Fails when the executable links a Qt library (or when ldd cannot list it).
out=$(ldd "$1") || { echo "ldd failed on $1"; exit 1; }
case "$out" in
  *libc.so*) ;;
  *) echo "ldd listed no C library for $1:"; echo "$out"; exit 1 ;;
esac
if printf '%s\n' "$out" | grep -i 'qt'; then
  echo "$1 links Qt"
  exit 1
fi
exit 0
