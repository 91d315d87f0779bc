# Checks the include tree that `-H` printed for one compile against the
# layers. Variables: map (the layers map), layer (the layer of the library
# being built), source (the compiled file as the compiler was given it), cwd.
#
# Map lines: "layer <rank> <name> <folder>" for each layer, bottom up;
# "root <source folder>", "build <build folder>", "qt <a Qt include folder>".
# Every edge of the tree (includer, included file) is judged: a file of a
# layer may include files of layers of its rank or below, and Qt's headers
# only from the toolkit; a file of the source tree outside every layer's
# folder may not be included at all. Files the build wrote (moc output and
# the like) count as files of the library being built.

function normal(path,    n, parts, out, i, k, result) {
  if (path !~ /^\//) path = cwd "/" path
  n = split(path, parts, "/")
  k = 0
  for (i = 1; i <= n; i++) {
    if (parts[i] == "" || parts[i] == ".") continue
    if (parts[i] == "..") { if (k > 0) k--; continue }
    out[++k] = parts[i]
  }
  result = ""
  for (i = 1; i <= k; i++) result = result "/" out[i]
  return result == "" ? "/" : result
}

function under(path, folder) {
  return folder != "" && substr(path, 1, length(folder) + 1) == folder "/"
}

# The layer of a file: a layer's name, "built", "qt", "tree" (in the source
# folder but in no layer's folder) or "system".
function layerOf(path,    rest, top) {
  if (under(path, build)) return "built"
  if (under(path, root)) {
    rest = substr(path, length(root) + 2)
    top = rest
    sub(/\/.*/, "", top)
    if (rest != top && (top in layerOfFolder)) return layerOfFolder[top]
    return "tree"
  }
  for (q = 1; q <= qtCount; q++) if (under(path, qt[q])) return "qt"
  return "system"
}

function shown(path) {
  if (under(path, root)) return substr(path, length(root) + 2)
  return path
}

function fault(text) {
  if (!(text in said)) { said[text] = 1; faults++; print text }
}

function judge(from, to,    fromLayer, toLayer) {
  fromLayer = layerOf(from)
  if (fromLayer == "built") fromLayer = layer
  if (!(fromLayer in rank)) return   # system and Qt headers include what they like
  toLayer = layerOf(to)
  if (toLayer == "built" || toLayer == "system") return
  if (toLayer == "qt") {
    if (fromLayer != "toolkit")
      fault(shown(from) ": includes " shown(to) ", a Qt header outside the toolkit (" fromLayer ")")
    return
  }
  if (toLayer == "tree") {
    fault(shown(from) ": includes " shown(to) ", which lies in no layer's folder")
    return
  }
  if (rank[toLayer] > rank[fromLayer])
    fault(shown(from) ": includes " shown(to) " (" toLayer " above " fromLayer ")")
}

BEGIN {
  while ((getline line < map) > 0) {
    n = split(line, f, " ")
    if (f[1] == "layer" && n == 4) { rank[f[3]] = f[2] + 0; layerOfFolder[f[4]] = f[3]; folderOf[f[3]] = f[4] }
    else if (f[1] == "root") root = f[2]
    else if (f[1] == "build") build = f[2]
    else if (f[1] == "qt") qt[++qtCount] = f[2]
  }
  close(map)
  if (root == "" || !(layer in rank)) { print "check_includes: bad map " map " or layer " layer; exit 2 }
  top = normal(source)
  where = layerOf(top)
  if (where != "built" && where != layer)
    fault(shown(top) ": compiled into the " layer " layer's library, but lies outside " folderOf[layer] "/")
  chain[0] = top
}

/^\.+ / {
  depth = index($0, " ") - 1
  path = normal(substr($0, depth + 2))
  chain[depth] = path
  judge(chain[depth - 1], path)
}

END {
  if (faults) {
    print "Layer check: " faults " include(s) against the layers (tools/layers/)."
    exit 1
  }
}
