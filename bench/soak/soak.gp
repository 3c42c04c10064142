# Resident memory and lateness over the soak, from soak.csv in the current folder.
set terminal pngcairo size 1200,800 font ",10"
set output "soak.png"
set datafile separator ","
set key autotitle columnhead
set multiplot layout 2,1 title "Parlowin soak: four lines, a call every 30 s on each"
set xlabel "minute"
set ylabel "resident memory (MB)"
set y2label "file descriptors, threads"
set y2tics
set y2range [0:32]
set ytics nomirror
plot "soak.csv" using 1:($2/1024) with lines lw 2 title "resident memory", \
     "" using 1:3 axes x1y2 with steps title "file descriptors", \
     "" using 1:4 axes x1y2 with steps title "threads"
unset y2label
unset y2tics
set ylabel "worst lateness in 10 s (ms)"
set yrange [0:*]
plot "soak.csv" using 1:8 with lines lw 2 title "capture buffer hand-over", "" using 1:9 with lines title "buffer to encoder", \
     "" using 1:5 with points pt 7 title "pickup timers", \
     "" using 1:6 with lines title "other timers", \
     20 with lines dt 2 lc rgb "red" title "limit 20 ms"
unset multiplot
