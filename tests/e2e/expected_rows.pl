# Prints the visible players of a players table as "code|name|country", in
# name, elo or games order (equal keys by record number), optionally filtered
# by "pais=XXX" (prefix) or "qmw" (COM beginning with EUS or NAV).
use strict;
use warnings;
use XBase;
my ($file, $order, $filter) = @_ ? @_ : @ARGV;
($file, $order, $filter) = @ARGV;
my $t = XBase->new($file) or die XBase->errstr;
my @rows;
for my $i (0 .. $t->last_record) {
  my ($deleted, $code, $jug, $pais, $elo, $npar, $com) =
    $t->get_record($i, qw(COD_FIDE JUG PAIS ELO NPAR COM));
  next if $deleted;
  if (defined $filter && $filter =~ /^pais=(.*)$/) {
    my $p = $1;
    next unless $p eq '' || index($pais, $p) == 0;
  } elsif (defined $filter && $filter eq 'qmw') {
    next unless index($com, 'EUS') == 0 || index($com, 'NAV') == 0;
  }
  (my $key = $jug) =~ tr/a-z/A-Z/;
  push @rows, [$i + 1, $code, $jug, $pais, $key, 5000 - $elo, 500 - $npar];
}
my $k = $order eq 'name' ? 4 : $order eq 'elo' ? 5 : 6;
if ($k == 4) {
  @rows = sort { ($a->[4] cmp $b->[4]) || ($a->[0] <=> $b->[0]) } @rows;
} else {
  @rows = sort { ($a->[$k] <=> $b->[$k]) || ($a->[0] <=> $b->[0]) } @rows;
}
for my $r (@rows) {
  (my $name = $r->[2]) =~ s/ +$//;
  (my $pais = $r->[3]) =~ s/ +$//;
  print "$r->[1]|$name|$pais\n";
}
