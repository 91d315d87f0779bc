#!/usr/bin/env bash
# A generated players table as another reader (Perl XBase) sees it: the
# structure, the record count, the deletion marks and the values.
# Arguments: the folder of quorvat_make_players, the source folder.
set -euo pipefail
tools=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

"$tools/quorvat_make_players" --players 500 --seed 42 --deleted-permille 100 --out "$dir/fidejl06.dbf"
# The same arguments give the same bytes.
"$tools/quorvat_make_players" --players 500 --seed 42 --deleted-permille 100 --out "$dir/again.dbf"
cmp "$dir/fidejl06.dbf" "$dir/again.dbf"
# Bad arguments are refused.
if "$tools/quorvat_make_players" --players x --out "$dir/bad.dbf" 2>/dev/null; then
  echo "bad --players accepted"; exit 1
fi

perl -MXBase -e '
  my $t = XBase->new($ARGV[0]) or die XBase->errstr;
  my @names = $t->field_names;
  my @types = map { $t->field_type($_) } @names;
  my @lens = map { $t->field_length($_) } @names;
  print join(",", map { "$names[$_]:$types[$_]$lens[$_]" } 0..$#names), "\n";
  my ($deleted, $esp, $bad) = (0, 0, 0);
  for my $i (0 .. $t->last_record) {
    my ($del, $code, $jug, $tit, $pais, $elo, $npar) = $t->get_record($i);
    $deleted++ if $del;
    $esp++ if $pais eq "ESP";
    $bad++ unless $jug =~ /^[^,]+, \S/ && $elo >= 1200 && $elo <= 2800 && $npar >= 0 && $npar <= 120
                  && $tit =~ /^(|GM|IM|FM|WGM|WIM|WFM)$/;
  }
  print "records=", $t->last_record + 1, " bad=$bad\n";
  print "deleted_ok=", ($deleted > 20 && $deleted < 90 ? 1 : 0), " esp_ok=", ($esp > 100 ? 1 : 0), "\n";
' "$dir/fidejl06.dbf" > "$dir/out.txt"

cat > "$dir/expected.txt" <<'TXT'
COD_FIDE:N8,JUG:C33,TIT:C3,PAIS:C3,ELO:N4,NPAR:N3,FEC_NAC:C10,SEX_INAC_N:C3,COM:C3
records=500 bad=0
deleted_ok=1 esp_ok=1
TXT
diff "$dir/expected.txt" "$dir/out.txt"
echo ok
