# Reads the player rows of an HTML list written by the program and prints
# "code|name|country" for each, in page order.
use strict;
use warnings;
my $file = shift;
open(my $fh, '<:raw', $file) or die "cannot read $file: $!";
local $/;
my $page = <$fh>;
my @cells;
while ($page =~ m{<TR>\r\n(.*?)</TR>\r\n}sg) {
  my $row = $1;
  my @v = ($row =~ m{<TD align=(?:left|right)><font size="1">(.*?)</TD>\r\n}sg);
  next unless @v >= 8;
  shift @v if @v == 9;    # the numbered list's row number
  my ($code, $name, undef, $pais) = @v;
  s/ +$// for ($code, $name, $pais);
  $code =~ s/^ +//;
  for ($name) { s/&amp;/&/g; s/&lt;/</g; s/&gt;/>/g; }
  print "$code|$name|$pais\n";
}
