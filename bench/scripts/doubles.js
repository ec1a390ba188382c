// Double arithmetic: a Mandelbrot escape-count grid.
function mandel(size, limit) {
  var count = 0;
  var y, x, i, cr, ci, zr, zi, t;
  for (y = 0; y < size; y++) {
    ci = 2.0 * y / size - 1.0;
    for (x = 0; x < size; x++) {
      cr = 2.5 * x / size - 2.0;
      zr = 0.0; zi = 0.0;
      for (i = 0; i < limit; i++) {
        t = zr * zr - zi * zi + cr;
        zi = 2.0 * zr * zi + ci;
        zr = t;
        if (zr * zr + zi * zi > 4.0) break;
      }
      count = count + i;
    }
  }
  return count;
}
trace(mandel(400, 50));
