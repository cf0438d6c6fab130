/*{ "PASSES": [ 1 ] }*/
