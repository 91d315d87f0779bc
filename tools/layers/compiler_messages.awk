# The compiler's messages of a compile run with -H, without the include tree
# (lines of dots and a path) and without gcc's list of headers that lack
# include guards (bare paths after its heading).
/^\.+ / { next }
/^Multiple include guards may be useful for:$/ { guards = 1; next }
guards && /^[^ \t:]+$/ { next }
{ guards = 0; print }
